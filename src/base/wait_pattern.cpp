/*
 * Compiles a pattern once with PCRE2 and searches each given address for it. A pattern that is too
 * long or does not compile leaves the code null, and every later match then answers false.
 */
#include "base/wait_pattern.h"

// Must stand before pcre2.h: it makes the unsuffixed PCRE2 names mean the 16-bit library, whose
// code units are those of QString.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace tolm {

void WaitPattern::Free::operator()(pcre2_real_code_16* code) const {
    pcre2_code_free(code);
}

WaitPattern::WaitPattern(const QString& pattern) {
    if (pattern.size() > kMaxWaitPattern) return;
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), static_cast<PCRE2_SIZE>(pattern.size()),
                              PCRE2_UTF, &error, &offset, nullptr));
}

WaitPattern::~WaitPattern() = default;
WaitPattern::WaitPattern(WaitPattern&&) noexcept = default;
WaitPattern& WaitPattern::operator=(WaitPattern&&) noexcept = default;

bool WaitPattern::matches(const QString& address) const {
    if (!code_ || address.size() > kMaxWaitAddress) return false;
    std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> context(pcre2_match_context_create(nullptr),
                                                                                   pcre2_match_context_free);
    // Sized from the pattern, so there is room for every group and a successful match returns at
    // least 1, never 0; the test at the end relies on that.
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
        pcre2_match_data_create_from_pattern(code_.get(), nullptr), pcre2_match_data_free);
    if (!context || !data) return false;
    pcre2_set_match_limit(context.get(), kWaitMatchLimit);
    pcre2_set_depth_limit(context.get(), kWaitDepthLimit);
    const int found = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(address.utf16()),
                                  static_cast<PCRE2_SIZE>(address.size()), 0, 0, data.get(), context.get());
    // Below zero: no match, text that is not valid UTF-16, or a limit reached.
    return found > 0;
}

} // namespace tolm
