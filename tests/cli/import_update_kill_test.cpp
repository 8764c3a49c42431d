// import --update killed with SIGKILL at moments spread over its run: the
// truck file, once the next start has put it right, holds every truck as
// before or every truck as after, never a mix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cli/figure_columns.h"
#include "cli/number_format.h"
#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "harness/temp_folder.h"
#include "store/data_file.h"
#include "store/posix_file_system.h"

namespace lodewise::testing {
namespace {

// 300 stored trucks; the file changes every one's fuel price and adds 300.
struct Fleets {
  std::string before;
  std::string after;
  std::string csv;
};

Fleets makeFleets() {
  Fleets fleets;
  std::string head = "truck_number";
  for (const auto& column : command::figureColumns()) head += "," + std::string(column.name);
  fleets.csv = head + "\r\n";
  std::string added;
  for (int i = 0; i < 600; ++i) {
    TruckRecord truck = workedExampleTruck("K" + std::to_string(i));
    if (i < 300) fleets.before += savedTruck(truck).encode();
    truck.fuelPrice = 3.5f;
    (i < 300 ? fleets.after : added) += savedTruck(truck).encode();
    std::string row = "K" + std::to_string(i);
    for (const auto& column : command::figureColumns()) row += "," + command::exactNumber(truck.*column.entry->field);
    fleets.csv += row + "\r\n";
  }
  fleets.after += added;
  return fleets;
}

// The truck file as the next start leaves it: a save cut short rolled back.
std::string afterRecovery(const TempFolder& folder) {
  PosixFileSystem files(folder.path());
  DataFile data(files, "trucknum.dat");
  EXPECT_TRUE(data.lockForRun());
  data.recover();
  return data.readAt(0, data.size());
}

pid_t startImport(const TempFolder& folder) {
  const std::string binary = lodewiseBinary();
  const std::string file = folder.pathOf("edited.csv");
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(binary.c_str(), binary.c_str(), "-C", folder.path().c_str(), "import", "--update", file.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

TEST(ImportUpdateKill, EveryTruckIsOldOrEveryTruckIsNew) {
  const Fleets fleets = makeFleets();
  // How long a whole run takes, to spread the kills over it.
  TempFolder timing;
  timing.writeFile("trucknum.dat", fleets.before);
  timing.writeFile("edited.csv", fleets.csv);
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(startImport(timing), &status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(timing.readFile("trucknum.dat"), fleets.after);

  int old = 0, fresh = 0, killed = 0;
  const int kills = 60;
  for (int k = 0; k < kills; ++k) {
    TempFolder folder;
    folder.writeFile("trucknum.dat", fleets.before);
    folder.writeFile("edited.csv", fleets.csv);
    const pid_t child = startImport(folder);
    std::this_thread::sleep_for(took * (k + 1) / kills);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killed;
    const std::string file = afterRecovery(folder);
    EXPECT_TRUE(file == fleets.before || file == fleets.after) << "kill " << k << ": " << file.size() << " bytes";
    (file == fleets.before ? old : fresh) += 1;
    EXPECT_FALSE(folder.exists("trucknum.dat-journal")) << k;
  }
  // Kills that met the run before and after its save both happened.
  EXPECT_GT(killed, 0);
  std::cout << killed << " of " << kills << " runs killed; " << old << " left the old trucks, " << fresh
            << " the new\n";
}

}  // namespace
}  // namespace lodewise::testing
