#pragma once
// The one object through which the screens reach the chat back end. Its
// operations come in groups, one interface per feature (SessionOps,
// TimelineOps, ...); ChatService hands out each group
// (service.mutes().setMuted(...)). Every operation that talks to a server
// completes with its result or fails with a ChatException; chat-scoped
// operations take the chat's room id first.
//
// Each operation is listed once, in its group's list (data/ops/), as
//     OP(stand-in answer, name, (parameters), result)
// The list makes the group's interface (TOLM_CHAT_GROUPS in
// data/chat_service_core.h names every group); the
// stand-ins that tests build on and the contract's check are made from the
// same list, and a part of the back end that answers a group overrides the
// interface's operations, so the compiler refuses a part whose operation is
// not listed. The stand-in answer says what an operation answers while no
// part answers it: "fails" with NotBuiltYet, "empty": an empty value,
// nothing done, a feed of none (optional values) or of no value yet, or
// "own": the interface answers it itself, through the group's other
// operations (its body is the group's own), and a part may answer it better.
//
// A group that no part of the back end answers is absent: offers() says so,
// and a screen asks it before offering a control that needs the group.
//
// Streams: operations named watch... hand out a fresh feed that gives its
// listener the current value first (once there is one) and then each change;
// the caller keeps the feed alive while it listens. goneChats and
// incomingMessages are broadcast streams that replay nothing.

#include "data/chat_feeds.h"
#include "data/chat_service_core.h"
#include "data/ops/admin_ops.h"
#include "data/ops/agent_ops.h"
#include "data/ops/blocking_ops.h"
#include "data/ops/chat_list_ops.h"
#include "data/ops/contact_ops.h"
#include "data/ops/directory_ops.h"
#include "data/ops/draft_ops.h"
#include "data/ops/folder_ops.h"
#include "data/ops/group_ops.h"
#include "data/ops/history_mark_ops.h"
#include "data/ops/incoming_ops.h"
#include "data/ops/leaving_ops.h"
#include "data/ops/media_ops.h"
#include "data/ops/mute_ops.h"
#include "data/ops/network_login_ops.h"
#include "data/ops/own_group_ops.h"
#include "data/ops/pinned_message_ops.h"
#include "data/ops/privacy_ops.h"
#include "data/ops/profile_ops.h"
#include "data/ops/pusher_ops.h"
#include "data/ops/scheduled_ops.h"
#include "data/ops/search_ops.h"
#include "data/ops/session_ops.h"
#include "data/ops/shared_media_ops.h"
#include "data/ops/sticker_catalog_ops.h"
#include "data/ops/sticker_ops.h"
#include "data/ops/telegram_bot_ops.h"
#include "data/ops/telegram_folder_ops.h"
#include "data/ops/telegram_group_ops.h"
#include "data/ops/telegram_story_ops.h"
#include "data/ops/timeline_ops.h"
#include "data/ops/transcription_ops.h"
#include "data/ops/translation_ops.h"
#include "data/ops/video_stream_ops.h"
#include "data/ops/widget_ops.h"
