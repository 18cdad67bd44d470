set(BRELVON_PROCESSOR_SOURCES
    processor/BrelvonProcessor.cpp
    processor/PluginState.cpp
    processor/ToneSelection.cpp
    processor/Panic.cpp
    processor/GroovePlayer.cpp)
