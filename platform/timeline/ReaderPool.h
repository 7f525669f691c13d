// The readers of the sources in use while a timeline is read forward: one per source, made when the
// source is first read, gone once the timeline has passed the source.
#pragma once
#include "platform/timeline/Timeline.h"
#include <iterator>
#include <map>
#include <memory>

namespace qntimeline {

template <typename Reader> class ReaderPool {
public:
    template <typename Make> Reader& Get(const TimelineSource* source, Make make)
    {
        auto found = readers.find(source);
        if (found == readers.end())
            found = readers.emplace(source, make()).first;
        return *found->second;
    }
    void DropBefore(double t)
    {
        for (auto it = readers.begin(); it != readers.end();)
            it = it->first->timelineStop <= t ? readers.erase(it) : std::next(it);
    }

private:
    std::map<const TimelineSource*, std::unique_ptr<Reader>> readers;
};

}  // namespace qntimeline
