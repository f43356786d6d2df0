# Thin front end over the CMake presets.
PRESETS := dev asan

.PHONY: test demo bootstrap clean

test: bootstrap
	@set -e; for p in $(PRESETS); do \
	  cmake --preset $$p && \
	  cmake --build --preset $$p && \
	  ctest --preset $$p; \
	done

# The example host validates the sample database, with a progress bar on stderr.
demo: bootstrap
	@cmake --preset dev >/dev/null && cmake --build --preset dev --target kelcheck
	build/dev/examples/kelcheck --progress --schema examples/kel.xsd examples/sample/plant.kelproj

bootstrap:
	@scripts/bootstrap

clean:
	rm -rf build
