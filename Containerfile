# The offline renderer as a container image, for catalogue workers on a cluster
# (docs/catalogue.md): the project's Debian package installed on a Debian 12 base that already
# holds its dependencies, so the build needs no network. Made by
#   bash tools/build-image.sh
# which makes the base with mmdebstrap and the package with tools/make-package.sh.
ARG BASE=localhost/halvane-upmix-base
FROM ${BASE}

COPY brellwick-halvane-upmix_*.deb /tmp/
RUN dpkg -i /tmp/brellwick-halvane-upmix_*.deb && rm /tmp/*.deb

# The worker runs as an unprivileged user of its own (numeric, so that Kubernetes' runAsNonRoot
# can check it), which needs nothing but the catalogue volume to write to. The base holds no
# useradd, so the entries are written as they are.
RUN echo 'halvane:x:10001:10001:Halvane Upmix worker:/catalogue:/usr/sbin/nologin' >> /etc/passwd \
    && echo 'halvane:x:10001:' >> /etc/group
USER 10001:10001

WORKDIR /catalogue
ENTRYPOINT ["halvane-upmix"]
CMD ["--help"]
