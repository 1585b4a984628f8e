#pragma once
// Telegram stories through the Telegram bridge: the strip and its hidden
// peers, the user's own stories (limits, close friends, privacy, archive,
// views, pins), the stories of others (reading, reacting, replying,
// reporting, sharing), story notifications and the stories' media. account
// names the linked Telegram account to act as (none: the bridge's default
// login). A bridge without a route fails with telegramNoRoute where the
// answer may not be empty.

#include "data/chat_service_core.h"
#include "data/models.h"
#include "data/telegram/telegram_stories.h"
#include "data/telegram/telegram_story_posts.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tolm {

#define TOLM_TELEGRAM_STORY_OPS(OP) \
    OP(empty, telegramStoryStrip, (std::optional<QString> account), QCoro::Task<TelegramStories>) \
    OP(empty, telegramHiddenStories, (std::optional<QString> account), QCoro::Task<TelegramStories>) \
    OP(fails, telegramHideStories, (std::int64_t peer, bool hidden, std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(fails, telegramCanSendStory, (std::optional<QString> account), QCoro::Task<StoryCanSend>) \
    OP(empty, telegramCloseFriends, (std::optional<QString> account), QCoro::Task<std::vector<StoryPerson>>) \
    /* The list the bridge holds now. */ \
    OP(fails, telegramSetCloseFriends, (std::vector<std::int64_t> peers, std::optional<QString> account), \
       QCoro::Task<std::vector<StoryPerson>>) \
    /* The ids deleted. */ \
    OP(fails, telegramDeleteStories, (std::vector<std::int64_t> ids, std::optional<QString> account), \
       QCoro::Task<std::vector<std::int64_t>>) \
    OP(fails, telegramEditStoryPrivacy, (std::int64_t id, StoryPrivacy privacy, std::optional<QString> account), \
       QCoro::Task<void>) \
    /* Uploads the draft's file and posts the story; the new story's id. \
       onProgress runs from 0 to 1 (0.9 once the file is up). */ \
    OP(fails, telegramPostStory, (StoryDraft draft, std::optional<QString> account, \
                                  std::function<void(double)> onProgress), \
       QCoro::Task<std::int64_t>) \
    OP(fails, telegramSelfStories, (std::optional<QString> account), QCoro::Task<TelegramStoryPeer>) \
    OP(fails, telegramStoriesArchive, (std::optional<QString> account, std::int64_t offsetId), \
       QCoro::Task<TelegramPinnedStories>) \
    OP(fails, telegramStoryViews, (std::int64_t id, std::optional<QString> account, QString offset), \
       QCoro::Task<StoryViewsPage>) \
    /* The ids changed. */ \
    OP(fails, telegramToggleStoriesPinned, (std::vector<std::int64_t> ids, bool pinned, \
                                            std::optional<QString> account), \
       QCoro::Task<std::vector<std::int64_t>>) \
    /* None: the bridge gave no answer or has no route. */ \
    OP(empty, telegramStoriesMutedAll, (std::optional<bool> muted), QCoro::Task<std::optional<bool>>) \
    OP(empty, telegramSetStoryMuted, (std::int64_t peer, bool muted, std::optional<QString> account), \
       QCoro::Task<std::optional<bool>>) \
    OP(empty, telegramStoryMuted, (std::int64_t peer, std::optional<QString> account), \
       QCoro::Task<std::optional<bool>>) \
    OP(fails, telegramPeerStories, (std::int64_t peer, std::optional<QString> account), \
       QCoro::Task<TelegramStoryPeer>) \
    OP(fails, telegramPinnedStories, (std::int64_t peer, std::optional<QString> account, std::int64_t offsetId), \
       QCoro::Task<TelegramPinnedStories>) \
    /* emoji none takes the own reaction back. */ \
    OP(fails, telegramReactStory, (std::int64_t peer, std::int64_t id, std::optional<QString> emoji, \
                                   std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(fails, telegramReadStories, (std::int64_t peer, std::int64_t maxId, std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(fails, telegramReplyStory, (std::int64_t peer, std::int64_t id, QString text, std::optional<QString> account), \
       QCoro::Task<void>) \
    /* None for an answer of another shape. */ \
    OP(fails, telegramReportStory, (std::int64_t peer, std::int64_t id, std::optional<QString> account, \
                                    std::optional<QString> comment, std::optional<QString> option), \
       QCoro::Task<std::optional<StoryReport>>) \
    /* Forwards the story into the Telegram chat. */ \
    OP(fails, telegramShareStory, (QString chatId, std::int64_t peer, std::int64_t id, \
                                   std::optional<QString> account, QString comment), \
       QCoro::Task<void>) \
    OP(fails, telegramStory, (std::int64_t peer, std::int64_t id, std::optional<QString> account), \
       QCoro::Task<TelegramStoryPeer>) \
    /* The local file of the story's media, downloaded once however many ask. */ \
    OP(fails, telegramStoryFile, (std::int64_t peer, std::int64_t id, std::optional<QString> account), \
       QCoro::Task<QString>) \
    OP(empty, telegramStoryCached, (std::int64_t peer, std::int64_t id), bool) \
    OP(fails, telegramStoryPhoto, (std::int64_t peer, std::int64_t id, std::optional<QString> account), \
       QCoro::Task<QByteArray>) \
    OP(fails, telegramStoryThumb, (std::int64_t peer, std::int64_t id, std::optional<QString> account), \
       QCoro::Task<QByteArray>) \
    /* A stream holds a place of the download queue until telegramStoryStreamDone. */ \
    OP(empty, telegramStoryStream, (std::int64_t peer, std::int64_t id, std::optional<QString> account), \
       std::optional<VideoStream>) \
    OP(empty, telegramStoryStreamDone, (std::int64_t peer, std::int64_t id), void) \
    OP(empty, telegramPreloadStory, (std::int64_t peer, std::int64_t id, std::optional<QString> account), \
       QCoro::Task<void>) \
    OP(empty, telegramPreloadStoryThumb, (std::int64_t peer, std::int64_t id, std::optional<QString> account), \
       QCoro::Task<void>)

TOLM_CHAT_GROUP_INTERFACE(TelegramStory, TOLM_TELEGRAM_STORY_OPS)

} // namespace tolm
