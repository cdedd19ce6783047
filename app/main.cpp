// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command.h"

int main(int argc, char** argv) {
  return app::Main(argc, argv);
}
