// Tables' dumps handed to the trace piece by piece, so that no buffer
// holds a large dump whole: the trace's buffer is written out whenever it
// is large.
#pragma once

#include <string_view>

#include "engine/values/dump_cache.h"
#include "engine/vm/trace_log.h"

namespace vm {

class TraceSink final : public DumpSink {
public:
    explicit TraceSink(TraceLog& t) : t_(t) {}
    void Put(std::string_view Text) override { t_.Put(Text); }

private:
    TraceLog& t_;
};

}  // namespace vm
