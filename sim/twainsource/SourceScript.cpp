/*
 * Reads the test script line by line into a SourceScript: the first word picks the branch, and the
 * rest of the line is taken either as one text or as separate values. Image and folder lines
 * append to one list, so pictures are served in script order.
 */
#include "sim/twainsource/SourceScript.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace twainsource {
namespace {

bool IsImageFile(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = name.substr(dot);
  for (const char* e : {".bmp", ".jpg", ".jpeg", ".qni"})
    if (strcasecmp(ext.c_str(), e) == 0) return true;
  return false;
}

std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
  return rest;
}

}  // namespace

SourceScript SourceScript::Load(const std::string& path) {
  SourceScript s;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "name") {
      s.productName = RestOfLine(in);
    } else if (word == "folder") {
      const std::string folder = RestOfLine(in);
      std::vector<std::string> names;
      if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
          if (IsImageFile(e->d_name)) names.emplace_back(e->d_name);
        closedir(dir);
      }
      // readdir promises no order, so sorting makes the sequence repeatable. It compares
      // characters, which puts "a10.bmp" before "a2.bmp".
      std::sort(names.begin(), names.end());
      for (const std::string& n : names) {
        ScriptImage img;
        img.file = folder + "/" + n;
        s.images.push_back(img);
      }
    } else if (word == "image") {
      ScriptImage img;
      in >> img.width >> img.height;
      std::string pattern;
      // Values left off the end of the line keep their defaults: "image 640 480" gives a gradient
      // with seed 1.
      if (in >> pattern) img.pattern = pattern;
      in >> img.seed;
      s.images.push_back(img);
    } else if (word == "send") {
      ScriptCommand c;
      in >> c.id;
      c.text = RestOfLine(in);
      s.commands.push_back(c);
    } else if (word == "closereq") {
      s.closeRequest = true;
    } else if (word == "unknowncount") {
      s.unknownCount = true;
    } else if (word == "fail" || word == "cancel" || word == "short") {
      unsigned n;
      // Takes one number a line, so failing transfers 0 and 2 needs the two lines "fail 0" and
      // "fail 2".
      if (in >> n) (word == "fail" ? s.fail : word == "cancel" ? s.cancel : s.shortBlock).insert(n);
    } else if (word == "log") {
      s.logPath = RestOfLine(in);
    }
  }
  return s;
}

}  // namespace twainsource
