#pragma once
// Measures of the people lists (the search of people, the contact picker,
// new groups), the same in every brightness.

namespace tolm {

// The list of people to share into a chat: the "People on Tolm" caption
// and its rows.
struct ContactPickerMetrics {
    double rowHeight = 60;
    double captionHeight = 36;
};

struct ContactsMetrics {
    double personRowHeight = 72;  // a person found by the search
    int groupFabSide = 48;        // the round button that creates a group

    ContactPickerMetrics picker;
};

inline constexpr ContactsMetrics kContactsMetrics{};

} // namespace tolm
