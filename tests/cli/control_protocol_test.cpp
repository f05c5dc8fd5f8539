/*
 * Round-trip tests of the line-based text between a command and a running client. A
 * ControlRequest, a name with arguments, goes through EncodeRequest and DecodeRequest. A
 * CommandOutput goes through EncodeReply and DecodeReply. A reply is one "out " or "err " line per
 * output line, ended by an "exit N" line.
 */
#include "cli/control_protocol.h"

#include <gtest/gtest.h>

namespace vh::cli {
namespace {

TEST(ControlProtocolTest, RequestsKeepTheirArgumentsEmptyOnesIncluded) {
  const ControlRequest requests[] = {
      {kStatusRequest, {}},
      {kPauseRequest, {}},
      {kFolderRequest, {"add", "", "/home/ann/Zu\xC3\x9F docs", "no"}},
      {kFolderRequest, {"unbind", "O'Brien", "", "yes"}},
  };
  for (const ControlRequest& request : requests) {
    const std::optional<std::string> payload = EncodeRequest(request);
    ASSERT_TRUE(payload) << request.name;
    const std::optional<ControlRequest> decoded = DecodeRequest(*payload);
    ASSERT_TRUE(decoded) << *payload;
    EXPECT_EQ(decoded->name, request.name);
    EXPECT_EQ(decoded->args, request.args) << *payload;
  }
}

TEST(ControlProtocolTest, WhatTheLinesCannotCarryOrDoNotNameIsRefused) {
  // A newline or carriage return inside an argument cannot be carried on one line, so encoding
  // returns no payload.
  EXPECT_FALSE(EncodeRequest({kFolderRequest, {"add", "", "/home/a\nb", "no"}}));
  EXPECT_FALSE(EncodeRequest({kFolderRequest, {"add", "", "/home/a\rb", "no"}}));
  // Each payload here is refused: it is empty, names nothing known, or has extra lines before or
  // after the name.
  for (const char* payload : {"", "idFriend", "Status\n", "folders\nlist\n", "\nstatus\n"})
    EXPECT_FALSE(DecodeRequest(payload)) << payload;
}

TEST(ControlProtocolTest, RepliesCarryBothOutputsLineByLineAndTheExitCode) {
  CommandOutput output;
  output.Say("Added \"Notes\" at /home/ann/Notes");
  output.Say("");
  // A two-line failure message becomes two "err" lines, followed by "exit 3".
  output.Fail("As the subfolder has been synchronized in the current directory\nplease first delete it.", 3);
  const std::string reply = EncodeReply(output);
  EXPECT_EQ(reply,
            "out Added \"Notes\" at /home/ann/Notes\nout \n"
            "err As the subfolder has been synchronized in the current directory\nerr please first delete it.\n"
            "exit 3\n");
  const std::optional<CommandOutput> decoded = DecodeReply(reply);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->out, output.out);
  EXPECT_EQ(decoded->err, output.err);
  EXPECT_EQ(decoded->exit_code, 3);

  // Cut short before its exit code: the client ended while it answered.
  EXPECT_FALSE(DecodeReply("out half of it\n"));
  // A reply is refused if it lacks an exit line or has an exit line without a number.
  EXPECT_FALSE(DecodeReply("exit x\n"));
}

}  // namespace
}  // namespace vh::cli
