// The demo's archive and the names of its seven members: what the demo reads, the data
// generator writes and the tests' fixtures imitate.
#pragma once

const char *const dataArchive = "data.pak";

namespace dataMember {
const char *const music = "data/zik.xm";
const char *const font = "data/font.bmp";
const char *const logo = "data/vorlant.bmp";
const char *const small = "data/small.bmp";
const char *const marble = "data/marble.bmp";
const char *const tuto = "data/tuto.bmp";
const char *const yoq = "data/yoq.bmp";
}  // namespace dataMember

// All seven in the order the demo loads them: the module, then the pictures.
const char *const dataMembers[] = { dataMember::music, dataMember::font,   dataMember::logo, dataMember::small,
                                    dataMember::marble, dataMember::tuto, dataMember::yoq };
