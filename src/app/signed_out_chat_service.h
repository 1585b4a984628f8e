#pragma once
// The chat service of a build without the Matrix back end: every group,
// the session included, answers with its not-built default, so nobody is
// ever signed in and nothing connects. The composition root binds it until
// the Matrix chat service takes its place.

#include "data/chat_service.h"

namespace tolm {

class SignedOutChatService final : public ChatService {};

} // namespace tolm
