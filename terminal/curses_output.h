// One write per screen update from ncurses.
//
// ncurses (6.4, Debian 12) sends what it has gathered to the terminal after
// every cursor motion for as long as its screen has never been left with
// endwin(), as a low-level terminfo program would need: a PgDn of the
// invoice screen went out in some sixty writes, each a system call, a pty
// wake-up and, for an operator on a remote line, a packet of its own. Once
// the screen has been left and taken back by an update, ncurses holds the
// bytes of an update until its end and sends them in one write.
#ifndef TESSELINK_TERMINAL_CURSES_OUTPUT_H_
#define TESSELINK_TERMINAL_CURSES_OUTPUT_H_

namespace tesselink {

// Leaves the current ncurses screen and takes it back at once, so that every
// later update goes out in one write. The alternate screen is neither left
// nor entered for it (newterm has entered it already), and the terminal
// keeps the program's modes. Costs a few dozen bytes once.
// REQUIRES: a screen made by newterm and set with set_term, not yet updated.
void holdOutputUntilEachUpdateEnds();

}  // namespace tesselink

#endif  // TESSELINK_TERMINAL_CURSES_OUTPUT_H_
