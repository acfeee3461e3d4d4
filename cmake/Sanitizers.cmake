# -DVPNCLIENT_SANITIZE=ON: every target of the build (client, daemon, tools,
# engines, tests) with AddressSanitizer and UndefinedBehaviorSanitizer.
# Undefined behaviour ends the program like a memory error does, so a test
# cannot pass over it. scripts/test --sanitize uses its own build folder.
if(VPNCLIENT_SANITIZE)
    if(VPNCLIENT_FUZZ OR VPN_ENABLE_FUZZERS)
        message(FATAL_ERROR "VPNCLIENT_SANITIZE and VPNCLIENT_FUZZ need build folders of their own")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
