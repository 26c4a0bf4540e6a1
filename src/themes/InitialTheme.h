#pragma once

/// Installs the built-in theme: stores "updates/theme_default.txt" beside the program as the
/// first theme_table row, then carries over the pictures and sounds that a legacy
/// "theme.xml" beside the program names from the folder "theme", and saves the result as
/// "default". Run once per database by the schema step that creates theme_table; shows its
/// own messages and progress texts. On a refused insert the database's error state is left
/// for the caller to read.
void GM_CreateInitialTheme();
