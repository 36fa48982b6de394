// The demo driver: the two text screens, the key reads between the stages,
// and the fixed order in which the graphics stages run.
#include "draw/draw.h"
#include "palette/palette.h"
#include "platform/platform.h"
#include "vga/vga.h"

namespace {

// Each string is written with one write; the strings are kept exactly as the
// program has always shown them.
const char* const kIntroFirst[] = {
    "This program will draw lines of different colors across the\n",
    "screen and change them only by changing their pallette values.\n",
    "The nice thing about using the pallette is that one pallette\n",
    "change changes the same color over the whole screen, without\n",
    "you having to redraw it. Because I am using a WaitRetrace\n",
    "command, turning on and off your turbo during the demonstration\n",
    "should have no effect.",
};

const char* const kIntroSecond[] = {
    "The second part of the demo blacks out the screen using the\n",
    "pallette, fades in the screen, waits for a keypress, then fades\n",
    "it out again. I haven''t put in any delays for the fadein/out,\n",
    "so you will have to put them in yourself to get to the speed\n",
    "you like. Have fun and enjoy! ;-)",
};

const char* const kClosing[] = {
    "All done. This concludes the second sample program in the QUELVARN\n",
    "Training Series. Written by Maren Tollaksen, who can be reached with the\n",
    "rest of the group on the Lanternfish BBS and on Copper Gannet BBS. Or, if\n",
    "you would rather use paper, write to:\n",
    "             Maren Tollaksen\n",
    "             7 Saltmarsh Row\n",
    "             Ollerby Quay 4417\n",
    "             Vesterhalt\n",
    "I hope to hear from you soon!",
};

const char kContinuePrompt[] = "Hit any key to continue ...";
const char kExitPrompt[] = "Hit any key to exit ...";

// N comes from the array itself, so a text can gain or lose strings without a count to update.
template <int N>
void WriteAll(const char* const (&texts)[N]) {
  for (int16_t i = 0; i < N; ++i) ConsoleWrite(texts[i]);
}

// The last string of each text has no newline, so the first line end closes it and the rest leave
// blank lines: 2 give one, 3 give two.
void EndLines(int16_t count) {
  for (int16_t i = 0; i < count; ++i) ConsoleEndLine();
}

}  // namespace

uint8_t DemoMain() {
  ConsoleClear();
  WriteAll(kIntroFirst);
  EndLines(2);
  WriteAll(kIntroSecond);
  EndLines(3);
  ConsoleWrite(kContinuePrompt);
  ConsoleReadKey();

  SetGraphicsMode();
  // FadeIn climbs towards SavedPalette, so the palette is saved here, before the fan starts to
  // rotate it.
  SaveStartPalette();
  DrawLineFan();
  while (!ConsoleKeyWaiting()) RotatePalette();
  // Takes the key that ended the loop, which only tests for one; left waiting, it would satisfy
  // the read after FadeIn at once.
  ConsoleReadKey();

  // Black comes first so that the noise is drawn unseen, and because FadeIn only raises
  // components: one already above its target would stay there.
  BlackOutPalette();
  FillWithNoise();
  FadeIn();
  ConsoleReadKey();
  FadeOut();
  ConsoleReadKey();
  // FadeOut has stepped the DAC entries down to 0, so the colours are put back before the closing
  // text is shown.
  RestoreStartPalette();
  SetTextMode();

  WriteAll(kClosing);
  EndLines(3);
  ConsoleWrite(kExitPrompt);
  return ConsoleReadKey();
}
