/*
 * Runs shownProfile over a table of inputs for one user id and compares all four fields of the
 * result. Each row varies one source at a time, so a failure points at a single fallback or
 * filter.
 */
#include "data/matrix/profile.h"

#include <gtest/gtest.h>

using namespace tolm;
using nlohmann::json;

namespace {

// Rows are filled by position, so the field order matters: the label, then the four inputs, then
// the three expected values.
struct ProfileCase {
    const char* what;
    std::optional<QString> saved, displayName, avatarUrl;
    json about;
    QString name;
    std::optional<QString> avatar;
    QString aboutText;
};

} // namespace

TEST(ShownProfile, NameFromTheSavedNameThenTheProfileThenTheLocalpart) {
    const QString ann = QStringLiteral("@ann_lee:hs.test");
    // The name falls through saved name, display name and localpart. Two spaces count as no
    // display name, so "@ann_lee:hs.test" gives "ann_lee". An address without the mxc scheme
    // yields no avatar, and an about value of null or 42 yields an empty text.
    const std::vector<ProfileCase> cases = {
        {"saved name first", QStringLiteral("Annie"), QStringLiteral("Ann L."), std::nullopt, json(), "Annie", std::nullopt, ""},
        {"display name", std::nullopt, QStringLiteral("Ann L."), std::nullopt, json(), "Ann L.", std::nullopt, ""},
        {"blank display name", std::nullopt, QStringLiteral("  "), std::nullopt, json(), "ann_lee", std::nullopt, ""},
        {"nothing: the localpart", std::nullopt, std::nullopt, std::nullopt, json(), "ann_lee", std::nullopt, ""},
        {"an mxc picture", std::nullopt, std::nullopt, QStringLiteral("mxc://hs.test/p"), json(), "ann_lee",
         QStringLiteral("mxc://hs.test/p"), ""},
        {"a web address is no picture", std::nullopt, std::nullopt, QStringLiteral("https://evil.test/p.png"), json(),
         "ann_lee", std::nullopt, ""},
        {"an about text", std::nullopt, std::nullopt, std::nullopt, json("Tea"), "ann_lee", std::nullopt, "Tea"},
        {"an about that is no text", std::nullopt, std::nullopt, std::nullopt, json(42), "ann_lee", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const UserProfile p = shownProfile(ann, c.saved, c.displayName, c.avatarUrl, c.about);
        // The row label is printed on failure, as all rows share these lines.
        EXPECT_EQ(p.userId, ann) << c.what;
        EXPECT_EQ(p.name, c.name) << c.what;
        EXPECT_EQ(p.avatar, c.avatar) << c.what;
        EXPECT_EQ(p.about, c.aboutText) << c.what;
    }
}
