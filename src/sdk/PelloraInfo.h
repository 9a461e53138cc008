// An empty record the facade keeps in its `info` field.
#pragma once

struct PelloraInfo {};
