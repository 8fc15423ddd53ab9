#pragma once
// A libavfilter graph with one source and one sink, built from the first frame it will see.

#include "platform/media/ffmpeg_handles.h"

#include <string>

namespace vrix::media {

class FilterChain {
public:
    // `description` names its ends [in] and [out]. For audio, frameSize > 0 makes the sink hand
    // out frames of exactly that many samples (the last one shorter), as fixed-frame encoders
    // want.
    void build(const AVFrame& first, AVRational timeBase, bool video,
               const std::string& description, int frameSize = 0);
    bool built() const { return graph_ != nullptr; }

    // Hands a frame to the graph (nullptr: no more frames). The frame is taken over.
    void push(AVFrame* frame);
    // The next filtered frame into `frame`; false when none is ready or the graph is finished.
    bool pull(AVFrame* frame);
    AVRational outputTimeBase() const;

private:
    FilterGraph graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

} // namespace vrix::media
