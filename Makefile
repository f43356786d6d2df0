# Thin front end over the CMake presets.
PRESETS := dev asan

.PHONY: test bootstrap clean $(addprefix build-,$(PRESETS))

test: bootstrap
	@set -e; for p in $(PRESETS); do \
	  cmake --preset $$p && \
	  cmake --build --preset $$p && \
	  ctest --preset $$p; \
	done

bootstrap:
	@scripts/bootstrap

clean:
	rm -rf build
