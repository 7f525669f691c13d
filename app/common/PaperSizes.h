#pragma once
class wxChoice;

// Appends the translated name of every paper type of the toolkit's paper database, in its order, and
// returns the index of A4 (0 when the database has none).
int FillPaperSizeChoice(wxChoice* choice);
