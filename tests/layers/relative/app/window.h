#pragma once
// A header of the top layer, which the lower one reaches by relative paths.
