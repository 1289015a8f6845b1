# Read by scripts/bootstrap.sh after curl's own Makefile.mk, in lib/ or in src/. Every source there starts
# by including its folder's setup header (lib: curl_setup.h, src: tool_setup.h), which brings the Windows
# headers: reading them is most of each object's compile. The header is compiled once, beside itself and
# with the objects' own command line, into a precompiled header that gcc then loads instead of reading the
# header (the objects come out the same); gcc checks that an object's settings match the precompiled
# header's and reads the header as text where they do not (src/ compiles a few of lib/'s sources).
SETUP_HEADER := $(if $(LOCAL),curl_setup.h,tool_setup.h)
SETUP_OBJECTS := $(filter %.o,$(if $(LOCAL),$(libcurl_a_OBJECTS),$(curl_OBJECTS)))

$(SETUP_HEADER).gch: $(SETUP_HEADER)
	$(CC) -W -Wall $(CFLAGS) $(CPPFLAGS) -x c-header $< -o $@

$(SETUP_OBJECTS): $(SETUP_HEADER).gch | $(OBJ_DIR)
