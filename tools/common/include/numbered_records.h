// The records of a list table in their sequence, each with its record number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Numbers only grow along the sequence between two renumberings: an added record gets the last
// record's number plus one, so callers can remove by the numbers of their last print, and a
// number is found by halving. A removal only marks its record; the marked records leave the
// sequence together when the records are next looked at, so that a run of removals costs one
// pass over the list instead of one pass each.
template <typename Record> class NumberedRecords {
public:
    Record& add(Record record) {
        record.number = last_number_plus_one();
        records_.push_back(std::move(record));
        removed_.push_back(false);
        return records_.back();
    }

    // The removed record, or none when no record has the number.
    std::optional<Record> remove(uint32_t number) {
        const auto found = std::lower_bound(
            records_.begin(), records_.end(), number,
            [](const Record& record, uint32_t wanted) { return record.number < wanted; });
        const std::size_t at = static_cast<std::size_t>(found - records_.begin());
        if (found == records_.end() || found->number != number || removed_[at])
            return std::nullopt;
        // What is left of the moved record keeps its number, so the halving still finds its way.
        Record record = std::move(*found);
        removed_[at] = true;
        ++pending_;
        drop_removed_tail();
        return record;
    }

    void clear() {
        records_.clear();
        removed_.clear();
        pending_ = 0;
    }

    // Orders the records by the key, keeping their order among equal keys, and numbers them
    // from 0.
    template <typename Key> void sort_and_renumber(Key key) {
        drop_removed();
        std::stable_sort(records_.begin(), records_.end(),
                         [&key](const Record& a, const Record& b) { return key(a) < key(b); });
        uint32_t number = 0;
        for (Record& record : records_)
            record.number = number++;
    }

    const std::vector<Record>& records() const {
        drop_removed();
        return records_;
    }

private:
    // A removal of the last record lets the next addition take its number again.
    uint32_t last_number_plus_one() const {
        return records_.empty() ? 0 : records_.back().number + 1;
    }

    void drop_removed_tail() {
        while (!removed_.empty() && removed_.back()) {
            records_.pop_back();
            removed_.pop_back();
            --pending_;
        }
    }

    void drop_removed() const {
        if (pending_ == 0)
            return;
        std::size_t kept = 0;
        for (std::size_t at = 0; at < records_.size(); ++at)
            if (!removed_[at] && kept++ != at)
                records_[kept - 1] = std::move(records_[at]);
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(kept), records_.end());
        removed_.assign(kept, false);
        pending_ = 0;
    }

    // Marked records wait here until the records are looked at, also through a const table.
    mutable std::vector<Record> records_;
    mutable std::vector<bool> removed_;
    mutable std::size_t pending_ = 0;
};
