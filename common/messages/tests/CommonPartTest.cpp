// Linked with the common part of the table only, as the port monitor is.
#include "messages/MessageText.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct MsgCommonCase { DWORD language; int level; int id; std::string text; };

class MsgCommonPartOnly : public ::testing::TestWithParam<MsgCommonCase> {};

// The ids of the unlinked parts must take the undefined path: the weak addresses are null there,
// and the lookup has to skip them without reading through them.
TEST_P(MsgCommonPartOnly, AnswersOtherPartsAsUndefined)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.text, (LPCTSTR)GetMessageText(c.language, c.level, c.id));
}

// The first two cases prove that the common part still answers, with prefix and translation; the
// other four show that a level adds no prefix to an undefined id.
INSTANTIATE_TEST_SUITE_P(Cases, MsgCommonPartOnly, ::testing::Values(
    MsgCommonCase{9, MSG_LEVEL_ERROR, MSG_ERROR, "[Error]   Error"},
    MsgCommonCase{12, MSG_LEVEL_NONE, MSG_QUORVANE_PRINTING_WORKSTATION, "Impression Quorvane sur le poste"},
    MsgCommonCase{9, MSG_LEVEL_ERROR, MSG_USR_GENERAL, "[Msg ID (458) not defined]"},
    MsgCommonCase{12, MSG_LEVEL_NONE, MSG_USR_WAITING_PRINTERS_CREATION, "[ID Msg (637) non défini]"},
    MsgCommonCase{9, MSG_LEVEL_NONE, MSG_WKS_SUBJECT, "[Msg ID (69) not defined]"},
    MsgCommonCase{9, MSG_LEVEL_NONE, MSG_MAIN_MAIN_THREAD_ENDED, "[Msg ID (704) not defined]"}));

}
