// STUB: the booklet catalogue; its developer replaces this file, keeping the names below.
#pragma once

void BuildThemeBooklets();
