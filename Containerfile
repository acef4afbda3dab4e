# The offline renderer as a container image, for catalogue workers on a cluster
# (docs/catalogue.md). Built and installed with the project's own scripts, as on a
# developer's Debian 12 machine:
#   podman build -t halvane-upmix -f Containerfile .
FROM debian:12

COPY . /src
WORKDIR /src
RUN bash tools/install-deps.sh \
    && bash tools/build.sh /src/build -DCMAKE_BUILD_TYPE=Release -- halvane-upmix \
    && install -m 0755 /src/build/renderer/halvane-upmix /usr/local/bin/halvane-upmix \
    && rm -rf /src/build

WORKDIR /catalogue
ENTRYPOINT ["halvane-upmix"]
CMD ["--help"]
