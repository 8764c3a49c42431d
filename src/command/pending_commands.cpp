// The commands not yet built: each says so and fails.
#include "command/command_context.h"

namespace lodewise::command {

namespace {
[[noreturn]] void pending(CommandContext& context) {
  throw CommandError(std::string(context.invocation.command->name) + " is not available in this build yet");
}
}  // namespace

int runFleet(CommandContext& context) { pending(context); }
int runShow(CommandContext& context) { pending(context); }
int runReport(CommandContext& context) { pending(context); }
int runExport(CommandContext& context) { pending(context); }
int runImport(CommandContext& context) { pending(context); }

}  // namespace lodewise::command
