# Read by scripts/bootstrap.sh after 7-Zip's makefile.gcc (in a bundle's folder). Every C++ source of
# 7-Zip starts by including its folder's StdAfx.h, which brings the common and Windows headers: reading
# them is most of each object's compile. Each folder's StdAfx.h that the build's sources use is compiled
# once, beside itself and with the objects' own command line, into a precompiled header that gcc then
# loads instead of reading the header (the objects come out the same).
STDAFX_DIRS := $(dir $(wildcard ./StdAfx.h ../../../*/StdAfx.h ../../*/StdAfx.h ../../*/*/StdAfx.h))

# The precompiled headers an object waits for: those of the folders that hold a C++ source of its name.
stdafx_gch = $(addsuffix StdAfx.h.gch,$(dir $(wildcard $(addsuffix $(basename $(notdir $(1))).cpp,$(STDAFX_DIRS)))))
$(foreach o,$(filter %.o,$(OBJS)),$(eval $(o): $(call stdafx_gch,$(o))))

%/StdAfx.h.gch: %/StdAfx.h
	$(CXX) $(CXXFLAGS) -x c++-header $<
