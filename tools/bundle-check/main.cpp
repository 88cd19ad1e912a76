// talvo-bundle-check: verifies a client bundle directory (the four release
// files) with this build's own release trust, the way the launcher verifies
// the package payload's bundle before it seeds it. The package build runs it
// so that no package ships a client its own launcher would refuse, such as a
// bundle signed with another build's key.
#include <filesystem>
#include <iostream>

#include "install/client_bundle.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: talvo-bundle-check DIRECTORY\n";
    return 2;
  }
  auto bundle = talvo::install::readTrustedClientBundle(std::filesystem::path(argv[1]));
  if (!bundle.ok()) {
    std::cerr << "talvo-bundle-check: " << bundle.message() << '\n';
    return 1;
  }
  std::cout << bundle.value().Release.Manifest.Version << '\n';
  return 0;
}
