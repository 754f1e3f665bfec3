/*
 * Walks a command line with two indices: Next() takes a word and splits a long option, and Value()
 * may take the word after it, which the following Next() then passes over.
 */
#include "arguments/argument_reader.h"

namespace vistaro::toolargs {

bool ArgumentReader::Next() {
    if (next_ >= args_.size()) return false;
    current_ = next_++;
    const std::string& word = args_[current_];
    name_ = word;
    inline_.reset();
    if (IsOperand()) return true;
    // Only the first '=' splits: "--name=a=b" gives the name "--name" and the value "a=b".
    if (const std::size_t eq = word.find('='); word.starts_with("--") && eq != std::string::npos) {
        inline_ = word.substr(eq + 1);
        name_.resize(eq);
    }
    return true;
}

bool ArgumentReader::IsOperand() const {
    const std::string& word = args_[current_];
    return word.empty() || word[0] != '-' || word == "-";
}

std::optional<std::string> ArgumentReader::Value() {
    if (inline_) return inline_;
    if (next_ < args_.size()) return args_[next_++];
    return std::nullopt;
}

}  // namespace vistaro::toolargs
