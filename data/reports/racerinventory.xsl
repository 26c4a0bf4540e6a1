<?xml version="1.0" encoding="UTF-8"?>
<!-- The racer inventory page: the club and one table row per racer and car. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="t" select="/racers/translations"/>

  <xsl:template match="/">
    <html lang="en">
      <head>
        <meta charset="UTF-8"/>
        <title>
          <xsl:value-of select="racers/club/name"/>
          <xsl:if test="normalize-space(racers/club/name) != ''"> – </xsl:if>
          <xsl:value-of select="$t/racer_inventory"/>
        </title>
        <style>
          @page { size: A4 landscape; margin: 12mm; }
          body { margin: 0; padding: 24px; background: #eef1f6; color: #1c2430;
                 font: 14px/1.4 "DejaVu Sans", "Segoe UI", Helvetica, Arial, sans-serif; }
          .sheet { max-width: 1100px; margin: 0 auto; background: #fff; padding: 28px 32px 32px;
                   border-radius: 6px; box-shadow: 0 1px 4px rgba(0, 0, 0, 0.15); }
          header { display: table; width: 100%; border-bottom: 3px solid #1f4e8c; padding-bottom: 14px;
                   margin-bottom: 20px; }
          header .logo-cell { display: table-cell; width: 1%; padding-right: 20px; vertical-align: middle; }
          header .logo-cell img { max-height: 80px; max-width: 200px; display: block; }
          header .titles { display: table-cell; vertical-align: middle; }
          .club { font-size: 15px; font-weight: bold; color: #1f4e8c; text-transform: uppercase; letter-spacing: 0.06em; }
          h1 { margin: 4px 0 0; font-size: 26px; }
          .count { color: #5a6677; }
          table { border-collapse: collapse; width: 100%; }
          th { background: #1f4e8c; color: #fff; text-align: left; padding: 7px 10px; font-size: 13px; }
          td { padding: 6px 10px; border-bottom: 1px solid #dde3ec; }
          tr:nth-child(even) td { background: #edf3fe; }
          td.name { font-weight: bold; }
          td.uid { font-family: "DejaVu Sans Mono", monospace; }
          @media print {
            body { background: #fff; padding: 0; }
            .sheet { box-shadow: none; padding: 0; max-width: none; }
            th, tr { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
          }
        </style>
      </head>
      <body>
        <div class="sheet">
          <header>
            <xsl:if test="normalize-space(racers/club/image/@URI) != ''">
              <div class="logo-cell"><img src="{racers/club/image/@URI}" alt=""/></div>
            </xsl:if>
            <div class="titles">
              <div class="club"><xsl:value-of select="racers/club/name"/></div>
              <h1><xsl:value-of select="$t/racer_inventory"/>
                <span class="count"> (<xsl:value-of select="count(racers/inventory/racer)"/>)</span></h1>
            </div>
          </header>
          <table>
            <thead>
              <tr>
                <th><xsl:value-of select="$t/name"/></th>
                <th><xsl:value-of select="$t/class"/></th>
                <th><xsl:value-of select="$t/chassis"/></th>
                <th><xsl:value-of select="$t/make"/></th>
                <th><xsl:value-of select="$t/model"/></th>
                <th><xsl:value-of select="$t/motor"/></th>
                <th><xsl:value-of select="$t/uid"/></th>
                <th><xsl:value-of select="$t/crystal"/></th>
              </tr>
            </thead>
            <tbody>
              <xsl:for-each select="racers/inventory/racer">
                <tr>
                  <td class="name"><xsl:value-of select="name"/></td>
                  <td><xsl:value-of select="class"/></td>
                  <td><xsl:value-of select="chassis"/></td>
                  <td><xsl:value-of select="make"/></td>
                  <td><xsl:value-of select="model"/></td>
                  <td><xsl:value-of select="motor"/></td>
                  <td class="uid"><xsl:value-of select="uid"/></td>
                  <td><xsl:value-of select="crystal"/></td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
