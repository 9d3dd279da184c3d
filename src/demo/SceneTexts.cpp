/*
 * Holds the demo's fixed texts as constant strings and tables.
 */
#include "demo/SceneTexts.h"

// The leading space belongs to the text and centres it against the longer line: 1 + 14 / 2 and 16
// / 2 both give character 8.
const char *const birthdayTexts[2] = { " Happy Birthday", "Bon Anniversaire" };

const char *const tutorialText = "t'as vu mon tutorial OEIL ?!?!";

const char *const yoqText = "euh.. arrete Yoq, je t'ai dit que je le faisais gratos zumpel...";

// Made-up names of made-up groups, each padded so its middle falls near x 128.
const char *const greetings[16] = {
    "  Nyxoria",
    "Bitfrost Crew",
    " Kalmarsund",
    "  Ozonique",
    " Vektorhaus",
    "  Polyglotz",
    "Sinewave Ltd",
    "  Rastafixx",
    "  Quadrilux",
    "  Moirexa",
    "Zenith Nine",
    "  Halvcoda",
    "Tapeloopers",
    " Fjordlicht",
    " Copperwyrm",
    " Glitchmoth",
};

// An array with fewer strings than its size still compiles and ends in null pointers, so change
// both together.
const char *const credits[4] = { "  One Night", "  One Effect", "Code - Quorvin", "Zik - Lumenfax" };

const char *const titleTexts[2] = { "Orbivolta", "WeLoveYou" };

const char *const titleBottomLine = "NewSkool Morvadis";

// The compiler joins the three literals into one string; the leading spaces separate the
// sentences.
const char *const closingScroller =
    "Pouet ma boule folle... desole pour le sale humour, mais les photos etaient trop drole :o)"
    "    La zik est honteusement utilisee sans l'accord de l'auteur, pareil pour les photos de Pelinde :o)"
    "    Salut a tous...";
