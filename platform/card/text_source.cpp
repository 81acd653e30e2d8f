#include "text_source.hpp"

#include <algorithm>
#include <memory>

namespace card_model {

TextSource text_source(std::string_view text) {
    auto left = std::make_shared<std::string_view>(text);
    return TextSource{[left](char* into, size_t room) {
                          const size_t n = std::min(room, left->size());
                          std::copy_n(left->data(), n, into);
                          left->remove_prefix(n);
                          return n;
                      },
                      text.size()};
}

std::string whole_text(const TextSource& source) {
    // Read into the text itself, not through a block on the stack: a caller's thread may have a
    // small one.
    std::string text(source.size + 1, '\0');
    size_t done = 0;
    while (const size_t n = source.read(text.data() + done, text.size() - done)) {
        done += n;
        if (done == text.size())
            text.resize(2 * text.size());
    }
    text.resize(done);
    return text;
}

} // namespace card_model
