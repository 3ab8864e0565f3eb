// xml_reader_bench.cc: the XML reader's throughput on a large generated
// location document, parsed from memory and loaded from a file.
//
// Built with the project; run it from a Release tree:
//   ninja -C build/native xml_reader_bench && build/native/xml_reader_bench [megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "xml/native_xml.h"

namespace {

// Elements, attributes, indentation, text, comments and references, in the
// proportions of a location file.
std::string GenerateDocument(size_t megabytes) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<location>\r\n";
  size_t i = 0;
  // The size is tested only between blocks, so each hotspot is complete and the result runs past
  // the target by at most one block and the closing tag. A megabyte is 1,000,000 bytes here: 64
  // asks for 64,000,000, and 0 leaves an empty location element.
  while (xml.size() < megabytes * 1000000) {
    std::string n = std::to_string(i++);
    xml += "  <graphics-location>harbour_" + n + "</graphics-location>\r\n";
    xml += "  <background>sky_" + n + "</background>\r\n";
    xml += "  <hotspot-poly name=\"door_" + n + "\" points=\"10,20 30,40 50,60\">\r\n";
    xml += "    <!-- the door &amp; its frame -->\r\n";
    xml += "    <object>chair_" + n + "</object>\r\n";
    xml += "    <router grid=\"main.grd\" cost='1'/>\r\n";
    xml += "    <sfx-group-item> bang &lt;loud&gt; </sfx-group-item>\r\n";
    xml += "  </hotspot-poly>\r\n";
  }
  xml += "</location>\r\n";
  return xml;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Walks the tree with a list of pending nodes instead of recursion, so deep nesting cannot exhaust
// the call stack. The root counts too: a root with two childless nodes gives 3.
size_t CountNodes(const TXmlNode& root) {
  size_t count = 0;
  std::vector<const TXmlNode*> pending = {&root};
  while (!pending.empty()) {
    const TXmlNode* node = pending.back();
    pending.pop_back();
    ++count;
    for (const TXmlNode* inner : node->Nodes()) pending.push_back(inner);
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0, which gives the smallest document.
  size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  std::string xml = GenerateDocument(megabytes);
  // Taken from the generated length, not the requested one, so the rates cover the overshoot.
  double mb = static_cast<double>(xml.size()) / 1e6;

  const int kRuns = 5;
  double best_buffer = 1e9;
  size_t nodes = 0;
  for (int run = 0; run < kRuns; ++run) {
    // A fresh document per run keeps earlier trees out of the measurement, and it is destroyed
    // after the clock has been read.
    TNativeXml document;
    auto start = std::chrono::steady_clock::now();
    document.LoadFromBuffer(xml.data(), xml.size());
    best_buffer = std::min(best_buffer, Seconds(std::chrono::steady_clock::now() - start));
    // Counted after the time is taken, so the walk does not lower the reported rate.
    nodes = CountNodes(*document.Root());
  }

  std::filesystem::path path = std::filesystem::temp_directory_path() / "xml_reader_bench.xml";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first load.
  std::ofstream(path, std::ios::binary) << xml;
  double best_file = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    TNativeXml document;
    auto start = std::chrono::steady_clock::now();
    if (!document.LoadFromFile(path.string())) return 1;
    best_file = std::min(best_file, Seconds(std::chrono::steady_clock::now() - start));
  }
  std::filesystem::remove(path);

  std::printf("document: %.1f MB, %zu nodes\n", mb, nodes);
  // The shortest run gives the highest rate: 64 MB in 0.5 s prints 128.0 MB/s.
  std::printf("LoadFromBuffer: %.1f MB/s (best of %d)\n", mb / best_buffer, kRuns);
  std::printf("LoadFromFile:   %.1f MB/s (best of %d, file in the page cache)\n", mb / best_file,
              kRuns);
  return 0;
}
