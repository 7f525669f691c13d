// What the test data source does, read from a small script a test writes:
//   name <ProductName>            identity the manager lists (default "QN7310 Test Source")
//   folder <path>                 serve the BMP, JPEG and camera (.QNI) files of a folder, by name
//   image <w> <h> [gradient|noise|flat] [seed]   serve a synthetic image
//   send 107 <folder path>        on enabling, send the parent window command 107 with this path
//   send 108 <value>              on enabling, send command 108 with this value
//   closereq                      ask to be closed instead of offering the images
//   fail <n> | cancel <n>         transfer n (from 0) ends with TWRC_FAILURE or TWRC_CANCEL
//   short <n>                     transfer n claims more pixels than its block holds
//   unknowncount                  report 65535 pending transfers while images remain
//   log <path>                    append every request and its answer to this file
#pragma once
#include <set>
#include <string>
#include <vector>

namespace twainsource {

struct ScriptImage {
  std::string file;  // empty for a synthetic image
  int width = 0, height = 0;
  std::string pattern = "gradient";
  unsigned seed = 1;
};

struct ScriptCommand {
  unsigned id = 0;
  std::string text;  // the path of 107, the number of 108
};

struct SourceScript {
  std::string productName = "QN7310 Test Source";
  std::vector<ScriptImage> images;
  std::vector<ScriptCommand> commands;
  bool closeRequest = false;
  bool unknownCount = false;
  std::set<unsigned> fail, cancel, shortBlock;
  std::string logPath;

  // Missing file: the defaults (no images). Unknown lines are ignored.
  static SourceScript Load(const std::string& path);
};

}  // namespace twainsource
