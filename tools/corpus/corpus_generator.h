// STUB: the corpus generator; its developer replaces this file.
#pragma once
