// Collects what GKTrace and failed GKChecks report while it lives.
#pragma once

#include <string>
#include <vector>

#include "engine/core/format.h"

// The destructor puts back the hook found at construction, so nested captures must end in reverse
// order. A copy would restore it twice.
class TraceCapture {
 public:
  TraceCapture() { previous_ = GKSetTraceHook(&Collect); Texts().clear(); }
  ~TraceCapture() { GKSetTraceHook(previous_); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Static like Collect, which has no object; a new capture empties it.
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  void Clear() { Texts().clear(); }

 private:
  static void Collect(const char* text) { Texts().emplace_back(text); }
  GKTraceHook previous_;
};
