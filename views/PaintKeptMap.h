// Values a grid keeps per shown item from one paint to the next: once more than a bound are held, a
// paint's end drops those it did not use, so scrolling back is cheap and memory stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>

class ContentItem;

template <typename Value>
class PaintKeptMap
{
public:
    void StartPaint() { ++paint; }
    // The item's value (default-made the first time), marked as used by this paint.
    Value& Use(const ContentItem* item)
    {
        Slot& slot = entries[item];
        slot.paint = paint;
        return slot.value;
    }
    // The item's value as the last paint that used it left it; null when none has.
    const Value* Find(const ContentItem* item) const
    {
        const auto found = entries.find(item);
        return found == entries.end() ? nullptr : &found->second.value;
    }
    void EndPaint(size_t kept)
    {
        if (entries.size() <= kept)
            return;
        for (auto entry = entries.begin(); entry != entries.end();)
            entry = entry->second.paint == paint ? std::next(entry) : entries.erase(entry);
    }
    void Clear() { entries.clear(); }
    size_t GetCount() const { return entries.size(); }

private:
    struct Slot
    {
        Value value;
        uint64_t paint = 0;
    };

    std::unordered_map<const ContentItem*, Slot> entries;
    uint64_t paint = 0;
};
