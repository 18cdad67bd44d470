set(BRELVON_PROCESSOR_SOURCES
    processor/BrelvonProcessor.cpp
    processor/PluginState.cpp
    processor/ToneSelection.cpp
    processor/Panic.cpp
    processor/StandaloneAutosave.cpp
    processor/GroovePlayer.cpp)
