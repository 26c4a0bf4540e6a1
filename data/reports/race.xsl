<?xml version="1.0" encoding="UTF-8"?>
<!-- The race report page: club, race settings, the results table and each racer's lap table.
     Headings come from the document's translations; times are seconds in the document. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:variable name="t" select="/race/translations"/>
  <!-- Laps timed to the thousandth show three decimals throughout, else two. -->
  <xsl:variable name="fine" select="boolean(//lapinfo/laptime[string-length(substring-after(., '.')) &gt; 2])"/>
  <xsl:variable name="fraction">
    <xsl:choose>
      <xsl:when test="$fine">.000</xsl:when>
      <xsl:otherwise>.00</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <!-- Seconds as a race time: 41.3 gives 41.30, 125.4 gives 2:05.40, 3725 gives 1:02:05.00
       (with three decimals for finely timed laps). -->
  <xsl:template name="race-time">
    <xsl:param name="seconds"/>
    <xsl:param name="places" select="$fraction"/>
    <xsl:choose>
      <xsl:when test="string(number($seconds)) = 'NaN'">
        <xsl:value-of select="$seconds"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="scale">
          <xsl:choose>
            <xsl:when test="$places = ''">1</xsl:when>
            <xsl:when test="$places = '.000'">1000</xsl:when>
            <xsl:otherwise>100</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:variable name="all" select="round(number($seconds) * $scale) div $scale"/>
        <xsl:variable name="h" select="floor($all div 3600)"/>
        <xsl:variable name="m" select="floor(($all - $h * 3600) div 60)"/>
        <xsl:variable name="s" select="$all - $h * 3600 - $m * 60"/>
        <xsl:choose>
          <xsl:when test="$h &gt; 0">
            <xsl:value-of select="concat($h, ':', format-number($m, '00'), ':', format-number($s, concat('00', $places)))"/>
          </xsl:when>
          <xsl:when test="$m &gt; 0">
            <xsl:value-of select="concat($m, ':', format-number($s, concat('00', $places)))"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="format-number($s, concat('0', $places))"/>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A duration in seconds with the race's decimals; any other text as it stands. -->
  <xsl:template name="seconds">
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="string(number($value)) = 'NaN'">
        <xsl:value-of select="$value"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="format-number(number($value), concat('0', $fraction))"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="/">
    <html lang="en">
      <head>
        <meta charset="UTF-8"/>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>
          <xsl:value-of select="race/club/name"/>
          <xsl:if test="normalize-space(race/club/name) != ''"> – </xsl:if>
          <xsl:value-of select="race/event/name"/>
        </title>
        <style>
          @page { size: A4; margin: 14mm; }
          body { margin: 0; padding: 24px; background: #eef1f6; color: #1c2430;
                 font: 14px/1.4 "DejaVu Sans", "Segoe UI", Helvetica, Arial, sans-serif; }
          .sheet { max-width: 1040px; margin: 0 auto; background: #fff; padding: 28px 32px 32px;
                   border-radius: 6px; box-shadow: 0 1px 4px rgba(0, 0, 0, 0.15); }
          header { display: table; width: 100%; border-bottom: 3px solid #1f4e8c; padding-bottom: 14px; }
          header .logo-cell { display: table-cell; width: 1%; padding-right: 20px; vertical-align: middle; }
          header .logo-cell img { max-height: 90px; max-width: 220px; display: block; }
          header .titles { display: table-cell; vertical-align: middle; }
          .club { font-size: 15px; font-weight: bold; color: #1f4e8c; text-transform: uppercase; letter-spacing: 0.06em; }
          h1 { margin: 4px 0 2px; font-size: 26px; }
          .subtitle { color: #5a6677; font-size: 15px; }
          .facts { margin: 14px 0 22px; padding: 0; list-style: none; }
          .facts li { display: inline-block; margin: 0 8px 6px 0; padding: 3px 10px; border-radius: 12px;
                      background: #edf3fe; color: #1f4e8c; font-size: 13px; }
          .facts li b { color: #1c2430; font-weight: normal; }
          h2 { font-size: 18px; margin: 26px 0 10px; color: #1f4e8c; }
          table { border-collapse: collapse; }
          table.results { width: 100%; }
          th { background: #1f4e8c; color: #fff; font-weight: bold; text-align: right; padding: 7px 10px; font-size: 13px; }
          td { padding: 6px 10px; text-align: right; border-bottom: 1px solid #dde3ec; font-variant-numeric: tabular-nums; }
          th.name, td.name { text-align: left; }
          tr:nth-child(even) td { background: #edf3fe; }
          td.pos { text-align: center; width: 3em; }
          .badge { display: inline-block; min-width: 1.8em; padding: 1px 0; border-radius: 10px; font-weight: bold;
                   text-align: center; }
          .p1 { background: #f2c94c; } .p2 { background: #cfd6de; } .p3 { background: #e0a872; }
          .muted { color: #6b7686; font-size: 12px; }
          .cards { font-size: 0; margin: 0 -6px; }
          .card { display: inline-block; vertical-align: top; width: 236px; margin: 0 6px 14px; font-size: 13px;
                  border: 1px solid #d3dbe7; border-radius: 5px; overflow: hidden; break-inside: avoid;
                  page-break-inside: avoid; }
          .card h3 { margin: 0; padding: 7px 10px; font-size: 14px; background: #edf3fe; border-bottom: 1px solid #d3dbe7; }
          .card h3 .badge { margin-right: 6px; font-size: 12px; }
          .card table { width: 100%; }
          .card th { background: #f6f8fb; color: #4a5668; padding: 4px 5px; font-size: 12px; }
          .card td { padding: 3px 5px; font-size: 12px; }
          .card tr.best td { background: #dff3e4; font-weight: bold; }
          .empty { color: #6b7686; font-style: italic; padding: 8px 10px; }
          @media print {
            body { background: #fff; padding: 0; }
            .sheet { box-shadow: none; padding: 0; max-width: none; }
            th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
            tr, .badge, .card h3, .facts li { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
          }
        </style>
      </head>
      <body>
        <div class="sheet">
          <xsl:apply-templates select="race"/>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="race">
    <header>
      <xsl:if test="normalize-space(club/image/@URI) != ''">
        <div class="logo-cell"><img src="{club/image/@URI}" alt=""/></div>
      </xsl:if>
      <div class="titles">
        <div class="club"><xsl:value-of select="club/name"/></div>
        <h1><xsl:value-of select="event/name"/></h1>
        <div class="subtitle"><xsl:value-of select="$t/race_results"/></div>
      </div>
    </header>
    <ul class="facts">
      <xsl:if test="normalize-space(event/type) != ''">
        <li><xsl:value-of select="event/type"/></li>
      </xsl:if>
      <xsl:if test="normalize-space(event/round_type) != ''">
        <li><xsl:value-of select="event/round_type"/></li>
      </xsl:if>
      <xsl:if test="number(event/lap_limit) &gt; 0">
        <li><xsl:value-of select="$t/laps"/>: <b><xsl:value-of select="event/lap_limit"/></b></li>
      </xsl:if>
      <xsl:if test="number(event/time_limit) &gt; 0">
        <li><xsl:value-of select="$t/time"/>:
          <b><xsl:call-template name="race-time">
            <xsl:with-param name="seconds" select="event/time_limit"/>
            <xsl:with-param name="places" select="''"/>
          </xsl:call-template></b>
        </li>
      </xsl:if>
    </ul>

    <table class="results">
      <thead>
        <tr>
          <th class="pos"><xsl:value-of select="$t/position"/></th>
          <th class="name"><xsl:value-of select="$t/name"/></th>
          <th><xsl:value-of select="$t/laps"/></th>
          <th><xsl:value-of select="$t/time"/></th>
          <th><xsl:value-of select="$t/average"/></th>
          <th><xsl:value-of select="$t/best"/></th>
          <th><xsl:value-of select="$t/laps_leading"/></th>
        </tr>
      </thead>
      <tbody>
        <xsl:apply-templates select="summary/racer" mode="result"/>
      </tbody>
    </table>

    <xsl:if test="summary/racer">
      <h2><xsl:value-of select="$t/lap_times"/></h2>
      <div class="cards">
        <xsl:apply-templates select="summary/racer" mode="laps"/>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template match="racer" mode="badge">
    <span class="badge p{position}"><xsl:value-of select="position"/></span>
  </xsl:template>

  <xsl:template match="racer" mode="result">
    <tr>
      <td class="pos"><xsl:apply-templates select="." mode="badge"/></td>
      <td class="name"><xsl:value-of select="name"/></td>
      <td><xsl:value-of select="laps"/></td>
      <!-- The time comes from the racer's last stored lap where it has one: the summary's text is
           rounded to the lap counter's decimals, which may be fewer than the report's, and padding
           it would show digits that were never timed. -->
      <td>
        <xsl:choose>
          <xsl:when test="lapinfo">
            <xsl:call-template name="race-time">
              <xsl:with-param name="seconds" select="lapinfo[last()]/timeatlap"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="time"/></xsl:otherwise>
        </xsl:choose>
      </td>
      <td><xsl:call-template name="seconds"><xsl:with-param name="value" select="average"/></xsl:call-template></td>
      <td>
        <xsl:choose>
          <xsl:when test="contains(best, '/')">
            <xsl:call-template name="seconds">
              <xsl:with-param name="value" select="substring-after(best, '/')"/>
            </xsl:call-template>
            <span class="muted"> (<xsl:value-of select="concat($t/lap, ' ', substring-before(best, '/'))"/>)</span>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="best"/></xsl:otherwise>
        </xsl:choose>
      </td>
      <td><xsl:value-of select="lapsleading"/></td>
    </tr>
  </xsl:template>

  <xsl:template match="racer" mode="laps">
    <xsl:variable name="bestLap" select="substring-before(best, '/')"/>
    <div class="card">
      <h3><xsl:apply-templates select="." mode="badge"/><xsl:value-of select="name"/></h3>
      <xsl:choose>
        <xsl:when test="lapinfo">
          <table>
            <thead>
              <tr>
                <th><xsl:value-of select="$t/lap"/></th>
                <th><xsl:value-of select="$t/time"/></th>
                <th>Σ <xsl:value-of select="$t/time"/></th>
                <th><xsl:value-of select="$t/position"/></th>
              </tr>
            </thead>
            <tbody>
              <xsl:for-each select="lapinfo">
                <tr>
                  <xsl:if test="$bestLap != '' and lapnumber = $bestLap">
                    <xsl:attribute name="class">best</xsl:attribute>
                  </xsl:if>
                  <td><xsl:value-of select="lapnumber"/></td>
                  <td><xsl:call-template name="seconds"><xsl:with-param name="value" select="laptime"/></xsl:call-template></td>
                  <td><xsl:call-template name="race-time"><xsl:with-param name="seconds" select="timeatlap"/></xsl:call-template></td>
                  <td><xsl:value-of select="laprank"/></td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
        </xsl:when>
        <xsl:otherwise>
          <div class="empty">–</div>
        </xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>
</xsl:stylesheet>
