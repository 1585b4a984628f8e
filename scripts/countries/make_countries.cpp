// Writes assets/countries.json from the phone number metadata of
// libphonenumber and the country names of ICU: every region with its calling
// code, its English and Russian name, a national number pattern taken from an
// example mobile number, and the main flag on the region that owns a calling
// code shared by several regions. Regions of the North American plan other
// than the United States and Canada are written with their area code (1242
// for the Bahamas), as phone login pages show them.
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

struct Row {
    std::string iso, code, ru, en, pattern;
    bool main = false;
};

std::string name(const std::string& iso, const char* language) {
    icu::UnicodeString out;
    icu::Locale("", iso.c_str()).getDisplayCountry(icu::Locale(language), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool example(const PhoneNumberUtil& util, const std::string& iso, PhoneNumber* number) {
    for (auto type : {PhoneNumberUtil::MOBILE, PhoneNumberUtil::FIXED_LINE_OR_MOBILE, PhoneNumberUtil::FIXED_LINE})
        if (util.GetExampleNumberForType(iso, type, number)) return true;
    return util.GetExampleNumber(iso, number);
}

} // namespace

int main() {
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util.GetSupportedRegions(&regions);
    std::vector<Row> rows;
    for (const std::string& iso : regions) {
        Row row;
        row.iso = iso;
        row.en = name(iso, "en");
        row.ru = name(iso, "ru");
        if (row.en == iso || row.en.empty()) continue;  // ICU does not know it
        const int code = util.GetCountryCodeForRegion(iso);
        row.code = std::to_string(code);
        PhoneNumber number;
        if (example(util, iso, &number)) {
            std::string international;
            util.Format(number, PhoneNumberUtil::INTERNATIONAL, &international);
            std::string national = international.substr(1 + row.code.size());
            while (!national.empty() && national.front() == ' ') national.erase(national.begin());
            if (code == 1) {
                // "242-357-1234": the area code joins the calling code.
                if (iso != "US" && iso != "CA") {
                    const auto dash = national.find('-');
                    row.code += national.substr(0, dash);
                    national = national.substr(dash + 1);
                }
                std::replace(national.begin(), national.end(), '-', ' ');
            }
            for (char& c : national)
                if (c >= '0' && c <= '9') c = 'X';
            row.pattern = national;
        }
        rows.push_back(row);
    }
    std::map<std::string, int> shared;
    for (const Row& row : rows) ++shared[row.code];
    for (Row& row : rows) {
        if (shared[row.code] < 2) continue;
        std::string owner;
        util.GetRegionCodeForCountryCode(std::stoi(row.code), &owner);
        row.main = owner == row.iso;
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.en < b.en; });
    std::cout << "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        std::cout << "  {\"iso\": " << quoted(r.iso) << ", \"code\": " << quoted(r.code) << ", \"ru\": " << quoted(r.ru)
                  << ", \"en\": " << quoted(r.en) << ", \"pattern\": " << (r.pattern.empty() ? "null" : quoted(r.pattern))
                  << (r.main ? ", \"main\": true" : "") << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    std::cout << "]\n";
}
