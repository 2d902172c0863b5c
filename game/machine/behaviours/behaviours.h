// The per-type behaviour slots of the families built so far, installed into
// the part type descriptors (ResetPartTypeTable calls it).
#pragma once

void InstallBehaviourSlots();
