// replaced by the engine foundation
