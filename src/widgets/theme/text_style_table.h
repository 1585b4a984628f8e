#pragma once
// The app's base text styles, one row per style in declared order:
// X(name, phone size (0: set where used), weight, line height, colour name
// (none: set where used)). The desktop look is derived from these
// (theme_text.cpp).

#define TOLM_TEXT_STYLES(X) \
    X(brandTitle, 22, 700, 1.0, titleText) \
    X(brandByline, 15, 500, 1.0, headerSubtext) \
    X(headerTitle, 20, 500, 1.2, titleText) \
    X(headerTitleWithSubtitle, 18, 500, 1.2, titleText) \
    X(headerSubtitle, 14, 400, 1.2, headerSubtext) \
    X(chatHeaderTitle, 17.5, 500, 1.2, titleText) \
    X(chatHeaderStatus, 13.5, 400, 1.2, headerSubtext) \
    X(filterTab, 14, 500, 1.0, filterTabSelected) \
    X(filterBadge, 11, 500, 1.0, onFilterBadge) \
    X(chatName, 16, 500, 1.2, chatNameText) \
    X(chatPreview, 15, 400, 1.2, chatPreviewText) \
    X(chatTime, 12, 400, 1.0, chatTimeText) \
    X(chatTimeUnread, 12, 500, 1.0, chatTimeUnreadText) \
    X(badge, 13, 500, 1.0, onBadge) \
    X(navLabel, 12, 500, 1.0, navInactive) \
    X(navLabelActive, 12, 700, 1.0, navActive) \
    X(navBadge, 10, 500, 1.0, onBadge) \
    X(avatarInitials, 0, 500, 1.0, onAccent) \
    X(bubbleText, 16, 400, 1.171875, bubbleInText) \
    X(bubbleSender, 14, 500, 1.2, none) \
    X(bubbleTime, 12, 400, 1.0, bubbleInMeta) \
    X(bubbleFileName, 15, 500, 1.2, bubbleInText) \
    X(bubbleInfo, 13, 400, 1.2, bubbleInSubtext) \
    X(quoteName, 14, 500, 1.2, bubbleInName) \
    X(quoteText, 14, 400, 1.2, text) \
    X(reactionCount, 12, 500, 1.0, none) \
    X(datePill, 14, 500, 1.2, onServicePill) \
    X(inputField, 18, 400, 1.25, inputText) \
    X(recordTimer, 16, 400, 1.0, recordTimerText) \
    X(sectionHeader, 14, 500, 1.2, sectionHeaderText) \
    X(rowTitle, 16, 400, 1.2, text) \
    X(rowSubtitle, 13, 400, 1.2, textSecondary) \
    X(rowValue, 16, 400, 1.2, rowValueText) \
    X(sectionNote, 14, 400, 1.3, textSecondary) \
    X(profileName, 22, 500, 1.2, text) \
    X(profileSubtitle, 13, 400, 1.2, textSecondary) \
    X(actionButtonLabel, 12, 500, 1.0, accentText) \
    X(contactName, 16, 500, 1.2, text) \
    X(contactStatus, 15, 400, 1.2, textSecondary) \
    X(dialogTitle, 20, 500, 1.2, dialogText) \
    X(dialogBody, 16, 400, 1.3, dialogText) \
    X(dialogButton, 16, 500, 1.0, dialogButtonText) \
    X(menuItem, 16, 400, 1.2, menuText) \
    X(attachLabel, 12, 400, 1.0, textSecondary) \
    X(attachTileTime, 12, 700, 1.0, onMediaOverlay) \
    X(attachCheck, 14, 700, 1.0, onMediaOverlay) \
    X(attachTab, 11, 700, 1.0, textSecondary) \
    X(loginTitle, 22, 700, 1.0, text) \
    X(body, 15, 400, 1.3, textSecondary) \
    X(toast, 14, 400, 1.3, toastText) \
    X(rowTitleAccent, 16, 500, 1.2, accentText) \
    X(roleLabel, 13, 400, 1.2, accentText) \
    X(statValue, 17, 700, 1.2, text) \
    X(chipName, 14, 400, 1.0, text) \
    X(fieldText, 18, 400, 1.25, text) \
    X(buttonLabel, 16, 500, 1.0, onAccent) \
    X(dialogCounter, 12, 400, 1.0, dialogCounterText) \
    X(searchText, 15, 400, 1.2, text) \
    X(slideToCancel, 15, 400, 1.0, slideToCancelText) \
    X(scrollCounter, 13, 500, 1.0, onBadge) \
    X(toastAction, 14, 500, 1.3, toastAction) \
    X(mediaTime, 12, 400, 1.0, onMediaOverlay) \
    X(serviceTitle, 16, 500, 1.2, onServicePill) \
    X(serviceText, 15, 400, 1.2, onServicePill) \
    X(viewerTime, 14, 400, 1.2, onMediaOverlay) \
    X(composerSection, 15, 500, 1.2, panelSectionText) \
    X(composerEmoji, 28, 400, 1.15, text) \
    X(linkTooltip, 12, 400, 1.2, toastText)
