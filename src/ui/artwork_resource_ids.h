/* The resource numbers of the start program's artwork in the Windows edition, shared by the
   program's resource script and the code that loads the pictures. Plain definitions only: the
   resource compiler reads this file too. */
#pragma once

#define VERBALUCE_PROGRAM_ICON 1 /* the program icon, the first icon of the program file */
#define VERBALUCE_COVER_PICTURE 101 /* the start window's cover */
#define VERBALUCE_IMAGE_LIST 102 /* the twelve 16 x 16 action glyphs side by side */
#define VERBALUCE_PORTRAIT_PICTURE 103 /* the wrong-CD window's portrait */
#define VERBALUCE_WRONG_CD_BUTTONS 104 /* the wrong-CD window's three 16 x 16 button pictures */
