# The offline renderer as a container image, for catalogue workers on a cluster
# (docs/catalogue.md): the project's Debian package installed on a Debian 12 base that already
# holds its dependencies, so the build needs no network. Made by
#   bash tools/build-image.sh
# which makes the base with mmdebstrap and the package with tools/make-package.sh.
ARG BASE=localhost/halvane-upmix-base
FROM ${BASE}

COPY brellwick-halvane-upmix_*.deb /tmp/
RUN dpkg -i /tmp/brellwick-halvane-upmix_*.deb && rm /tmp/*.deb

WORKDIR /catalogue
ENTRYPOINT ["halvane-upmix"]
CMD ["--help"]
