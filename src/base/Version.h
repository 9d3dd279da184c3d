// The release's number, as --version prints it: "1.0.0".
#pragma once

const char *ReleaseVersion();
