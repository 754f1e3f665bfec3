// A tool's command line read word by word: operands, and options whose value comes inline
// ("--name=value") or as the next word. vistaro-settings and vistaro-host read theirs this way;
// what each option means stays with the tool.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vistaro::toolargs {

class ArgumentReader {
public:
    // `args` without the program's name; it must outlive the reader.
    explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

    // Moves to the next word; false when there is none left.
    bool Next();
    // The word is an operand: it does not start with '-', or it is "-" or empty.
    bool IsOperand() const;
    // The word as given.
    const std::string& Word() const { return args_[current_]; }
    // An option's name: a long option's word up to its '=', any other word whole.
    const std::string& Name() const { return name_; }
    // The value given after a long option's '=', if any.
    const std::optional<std::string>& InlineValue() const { return inline_; }
    // The option's value: the inline one, else the next word, which is taken (not read as a
    // word of its own); none when the line ends.
    std::optional<std::string> Value();

private:
    const std::vector<std::string>& args_;
    std::size_t current_ = 0;
    std::size_t next_ = 0;
    std::string name_;
    std::optional<std::string> inline_;
};

}  // namespace vistaro::toolargs
