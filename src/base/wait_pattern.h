#pragma once
// The address a bridge's web login waits for, as the regular expression the
// bridge sends, compiled once and looked for anywhere in an address. Both
// come from outside: each has a length cap, and a match runs under PCRE2's
// match and depth limits, so a pattern that backtracks without end stops
// soon; a match that reaches a limit counts as none. Needs only Qt Core and
// PCRE2, so the web-login program links this file alone.

#include <QString>

#include <cstdint>
#include <memory>

struct pcre2_real_code_16;

namespace tolm {

// The longest pattern taken; a longer one never matches.
inline constexpr qsizetype kMaxWaitPattern = 512;
// The longest address looked at; a longer one never matches.
inline constexpr qsizetype kMaxWaitAddress = 8192;
// Backtracking steps, and frames of nesting, a match may take.
inline constexpr std::uint32_t kWaitMatchLimit = 100000;
inline constexpr std::uint32_t kWaitDepthLimit = 1000;

class WaitPattern {
public:
    explicit WaitPattern(const QString& pattern);
    ~WaitPattern();
    WaitPattern(WaitPattern&&) noexcept;
    WaitPattern& operator=(WaitPattern&&) noexcept;

    // Whether the pattern compiled within its cap: otherwise nothing matches.
    bool usable() const { return code_ != nullptr; }
    // Whether the pattern matches somewhere in address, within the caps and limits.
    bool matches(const QString& address) const;

private:
    struct Free {
        void operator()(pcre2_real_code_16* code) const;
    };
    std::unique_ptr<pcre2_real_code_16, Free> code_;
};

} // namespace tolm
