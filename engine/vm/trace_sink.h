// Tables' dumps handed to the trace piece by piece, so that no buffer
// holds a large dump whole: the trace's buffer is written out whenever it
// is large.
#pragma once

#include <string_view>

#include "engine/values/dump_cache.h"
#include "engine/vm/trace_log.h"

namespace vm {

// A dump sink that hands each piece to OUT's Put.
template <class Out>
class PutSink final : public DumpSink {
public:
    explicit PutSink(Out& o) : o_(o) {}
    void Put(std::string_view Text) override { o_.Put(Text); }

private:
    Out& o_;
};

using TraceSink = PutSink<TraceLog>;

}  // namespace vm
